#pragma once
// Waiting on one asynchronous operation with a deadline, for the test
// clients' networking (server_fixture.cpp, socket_client.cpp).

#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <chrono>

namespace fw::server::test {

// Runs one asynchronous operation on a stream to its end or to its deadline,
// whichever comes first: a stream's deadline holds only for asynchronous
// operations, and a test must fail, not hang, when an answer never comes.
template <class Start>
boost::system::error_code run_for(boost::asio::io_context& ioc, boost::beast::tcp_stream& lowest,
                                  std::chrono::milliseconds timeout, Start start) {
    boost::system::error_code result = boost::asio::error::timed_out;
    lowest.expires_after(timeout);
    start([&result](boost::system::error_code ec, auto&&...) { result = ec; });
    ioc.restart();
    ioc.run();
    return result;
}
template <class Start>
boost::system::error_code run_for(boost::asio::io_context& ioc, boost::beast::tcp_stream& lowest, int seconds,
                                  Start start) {
    return run_for(ioc, lowest, std::chrono::milliseconds(seconds * 1000), std::move(start));
}

}  // namespace fw::server::test
