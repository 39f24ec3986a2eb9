#pragma once

namespace vexa {

/// While one lives on this thread, tree edits emit no signals (quiet imports of whole trees).
class Silence {
public:
    Silence() { ++depth(); }
    ~Silence() { --depth(); }
    Silence(const Silence&) = delete;
    Silence& operator=(const Silence&) = delete;
    static bool active() { return depth() > 0; }

private:
    static int& depth() {
        static thread_local int d = 0;
        return d;
    }
};

} // namespace vexa
