// Linked into the OpenGL test programs only.
//
// The leak check at exit walks every thread's dynamic thread-local blocks; the software OpenGL
// driver and its compiler load with thread-local storage of their own and keep threads of their
// own, and now and then the checker's walk of those blocks crashes the checker itself ("Tracer
// caught signal 11") after every test passed. Without the thread-local blocks as roots the check
// can only report more, never less: what the libraries hold only there is named in the
// suppressions of the test main.
extern "C" const char* __lsan_default_options()
{
    return "use_tls=0";
}
