// Entry point; filled in with the program.
int main() { return 1; }
