// SDL backend of the engine layer.
