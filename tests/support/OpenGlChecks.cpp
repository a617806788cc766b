// Linked into the OpenGL test programs only: how the sanitizers' checks meet the software OpenGL
// driver (Mesa's llvmpipe), which keeps threads and thread-local storage of its own.

// The leak check at exit walks every thread's dynamic thread-local blocks; the driver and its
// compiler load with thread-local storage of their own, and now and then the checker's walk of
// those blocks crashes the checker itself ("Tracer caught signal 11") after every test passed.
// Without the thread-local blocks as roots the check can only report more, never less: what the
// libraries hold only there is named in the suppressions of the test main.
extern "C" const char* __lsan_default_options()
{
    return "use_tls=0";
}

// Read by the test main's ThreadSanitizer options: the driver's calls are left out, and its
// locks with them, which the deadlock detector then cannot balance (a lock taken in the GLX
// library is released inside the driver).
extern "C" const bool quorvane_opengl_program = true;
