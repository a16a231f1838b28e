// The option scan (filled in by the command-line work).
