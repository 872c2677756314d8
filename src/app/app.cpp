// The application object that creates the services lives here.
