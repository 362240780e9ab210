// The program of a library's layer check: it only has to link (see suite_library).
int main() {
    return 0;
}
