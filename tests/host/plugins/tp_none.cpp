// A library that registers no plug-in at all.
int tpNoneAnswer() {
    return 42;
}
