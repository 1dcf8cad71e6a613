#include "shell_handlers.hpp"

int main(int argc, char** argv) { return orvik::run_app(argc, argv); }
