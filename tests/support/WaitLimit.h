#pragma once

// How long a test waits for something it expects (a window on the screen, a gesture reaching the
// host, a thread ending) before it counts as not coming: a minute, as a sanitizer build runs 5 to
// 20 times slower than Release. It only ends a wait that has failed anyway: a test that passes
// never waits for it, and no test measures time with it.
namespace tembra::test
{
    inline constexpr int waitLimitMs = 60000;
}
