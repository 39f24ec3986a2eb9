#include <vexa/host/Program.h>

#include <malloc.h>

int main(int argc, char** argv) {
    // The tree churns all day (answers, documents, imports): keep freed memory for reuse instead of handing
    // it back to the OS and faulting it in again, which costs more than building the nodes.
    mallopt(M_TRIM_THRESHOLD, 64 * 1024 * 1024);
    return Program::run(argc, argv);
}
