// The source of the targets that only precompile a header for others.
