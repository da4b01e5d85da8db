// Built into each test program with its own kind: whether it runs on Qt's
// offscreen platform (every kind but the OpenGL tests, which need a display).
namespace testkind {
#ifdef ORRERY_TEST_OFFSCREEN
extern const bool offscreen = true;
#else
extern const bool offscreen = false;
#endif
} // namespace testkind
