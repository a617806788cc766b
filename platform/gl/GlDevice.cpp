/*
 * Renders with OpenGL 3.3 core into a framebuffer of fixed size, on a context tied either to a
 * window or to an offscreen surface. create builds the context, the one shader program, the
 * framebuffer, a 1x1 white texture and a four-vertex overlay quad, in that order. Textures and
 * meshes are kept in two maps under ids drawn from one shared counter. The draw calls render into
 * the framebuffer, present scales it onto the window and readPixels copies it back top-down. Calls
 * that create, change, release or read make the context current first; the draw calls do not do so
 * themselves.
 */
#include "platform/gl/GlDevice.h"

#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QOpenGLFunctions_3_3_Core>
#include <QOpenGLVersionFunctionsFactory>
#include <QWindow>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <unordered_map>

namespace platform::gl {

namespace {

// Attribute slots 0, 2 and 3 match the glVertexAttribPointer calls below; u_mirrorY is 1 or -1 and
// flips y before the transform.
constexpr const char* kVertexShader = R"(#version 330 core
layout(location = 0) in vec3 a_position;
layout(location = 2) in vec2 a_uv;
layout(location = 3) in vec4 a_colour;
uniform mat4 u_matrix;
uniform float u_mirrorY;
out vec2 v_uv;
out vec3 v_colour;
void main()
{
    vec3 p = vec3(a_position.x, a_position.y * u_mirrorY, a_position.z);
    // The matrices are row-vector ones stored row by row: read as column-major they are
    // transposed, so this product is the row vector times the matrix.
    gl_Position = u_matrix * vec4(p, 1.0);
    // Depth comes as 0 .. w; OpenGL clips at -w .. w.
    gl_Position.z = 2.0 * gl_Position.z - gl_Position.w;
    v_uv = a_uv;
    v_colour = a_colour.rgb;
}
)";

// The texture is tinted by the vertex colour; alpha comes from the texture alone.
constexpr const char* kFragmentShader = R"(#version 330 core
in vec2 v_uv;
in vec3 v_colour;
uniform sampler2D u_texture;
out vec4 o_colour;
void main()
{
    vec4 t = texture(u_texture, v_uv);
    o_colour = vec4(t.rgb * v_colour, t.a);
}
)";

// A swap interval of 0 keeps swapBuffers from waiting for vertical sync; the 24-bit depth matches
// the framebuffer's depth storage.
QSurfaceFormat coreFormat()
{
    QSurfaceFormat format;
    format.setRenderableType(QSurfaceFormat::OpenGL);
    format.setVersion(3, 3);
    format.setProfile(QSurfaceFormat::CoreProfile);
    format.setDepthBufferSize(24);
    format.setSwapInterval(0);
    return format;
}

std::string glText(QOpenGLFunctions_3_3_Core* f, GLenum name)
{
    // glGetString can return null; that gives an empty string.
    const auto* text = reinterpret_cast<const char*>(f->glGetString(name));
    return text ? std::string(text) : std::string();
}

GLenum blendFactor(Blend b)
{
    // Any value the switch does not list falls back to GL_ONE.
    switch (b) {
    case Blend::Zero:
        return GL_ZERO;
    case Blend::One:
        return GL_ONE;
    case Blend::SourceColour:
        return GL_SRC_COLOR;
    case Blend::InverseSourceColour:
        return GL_ONE_MINUS_SRC_COLOR;
    case Blend::DestinationColour:
        return GL_DST_COLOR;
    case Blend::SourceAlpha:
        return GL_SRC_ALPHA;
    case Blend::InverseSourceAlpha:
        return GL_ONE_MINUS_SRC_ALPHA;
    }
    return GL_ONE;
}

// A context current on a surface; both go when this does (context first).
struct Target {
    std::unique_ptr<QOffscreenSurface> offscreen;
    // Not owned: only the context and the offscreen surface are destroyed with the Target.
    QWindow* window = nullptr;
    std::unique_ptr<QOpenGLContext> context;

    // A window, when present, is drawn to instead of the offscreen surface.
    QSurface* surface() const { return window ? static_cast<QSurface*>(window) : offscreen.get(); }
};

Result<Target> makeTarget(QWindow* window)
{
    // The context is created first so the window or offscreen surface can take its actual format
    // before it is created itself.
    Target t;
    t.context = std::make_unique<QOpenGLContext>();
    t.context->setFormat(coreFormat());
    if (!t.context->create())
        return fail("no OpenGL context can be made");
    if (window) {
        // The window is switched to an OpenGL surface and given the context's format before
        // create(), so the two are compatible.
        if (window->surfaceType() != QSurface::OpenGLSurface)
            window->setSurfaceType(QSurface::OpenGLSurface);
        window->setFormat(t.context->format());
        window->create();
        t.window = window;
    } else {
        t.offscreen = std::make_unique<QOffscreenSurface>();
        t.offscreen->setFormat(t.context->format());
        t.offscreen->create();
    }
    // Fails when the context cannot be made current; on success the Target is moved out with the
    // context current.
    if (!t.context->makeCurrent(t.surface()))
        return fail("the OpenGL context cannot be made current");
    return t;
}

}  // namespace

struct GlDevice::Impl {
    // For an indexed mesh count is its number of indices; for a colour strip it is its number of
    // vertices. colour marks a strip, and only vertexCount limits vertex updates.
    struct Mesh {
        GLuint vao = 0;
        GLuint vertices = 0;
        GLuint indices = 0;
        int vertexCount = 0;
        int count = 0;
        bool colour = false;
    };
    struct Texture {
        GLuint name = 0;
        int width = 0;
        int height = 0;
    };

    Target target;
    QOpenGLFunctions_3_3_Core* f = nullptr;
    GLuint program = 0;
    GLint matrixLocation = -1;
    GLint mirrorLocation = -1;
    GLuint framebuffer = 0;
    GLuint colourBuffer = 0;
    GLuint depthBuffer = 0;
    // Bound for any unknown texture id, 0 included, so an untextured draw shows the vertex colour
    // times white.
    GLuint white = 0;
    GLuint overlayVao = 0;
    GLuint overlayVertices = 0;
    // Set by setTransform and uploaded before every mesh and strip draw.
    float transform[16] = {};
    std::unordered_map<TextureId, Texture> textures;
    std::unordered_map<BufferId, Mesh> meshes;
    // Shared by textures and meshes, so their ids never collide; 0 is never given out and stands
    // for failure.
    uint32_t nextId = 1;

    ~Impl();
    bool makeCurrent() { return target.context && target.context->makeCurrent(target.surface()); }
    bool buildProgram(std::string& error);
    bool buildFramebuffer(int width, int height);
    GLuint makeTexture(int width, int height, GLenum internalFormat, const void* words, bool mipmaps);
    void applyState(const DrawState& state);
    void bindTexture(TextureId texture);
    void setMatrix(const float m[16], bool mirror);
    // A vertex array over a new vertex buffer of the bytes, left bound for the attributes.
    Mesh startMesh(const void* vertices, size_t bytes, int vertexCount);
    // The mesh, its vertex array unbound, under a new id.
    BufferId keepMesh(const Mesh& mesh);
    void deleteMesh(Mesh& mesh);
    // The program, the state, the transform and the texture set for a draw of the mesh, its
    // vertex array bound.
    void startDraw(const Mesh& mesh, TextureId texture, const DrawState& state);
};

GlDevice::Impl::~Impl()
{
    // Without functions or a current context nothing is deleted; names still 0 are ignored by the
    // glDelete calls.
    if (!f || !makeCurrent())
        return;
    for (auto& [id, t] : textures)
        f->glDeleteTextures(1, &t.name);
    for (auto& [id, m] : meshes)
        deleteMesh(m);
    f->glDeleteVertexArrays(1, &overlayVao);
    f->glDeleteBuffers(1, &overlayVertices);
    f->glDeleteTextures(1, &white);
    f->glDeleteRenderbuffers(1, &colourBuffer);
    f->glDeleteRenderbuffers(1, &depthBuffer);
    f->glDeleteFramebuffers(1, &framebuffer);
    f->glDeleteProgram(program);
    // Leaves no context current; the Target then destroys the context and its surface.
    target.context->doneCurrent();
}

bool GlDevice::Impl::buildProgram(std::string& error)
{
    auto compile = [&](GLenum kind, const char* source) -> GLuint {
        GLuint shader = f->glCreateShader(kind);
        f->glShaderSource(shader, 1, &source, nullptr);
        f->glCompileShader(shader);
        GLint ok = 0;
        f->glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
        if (!ok) {
            char log[1024] = {};
            f->glGetShaderInfoLog(shader, sizeof log, nullptr, log);
            error = std::string("shader: ") + log;
            f->glDeleteShader(shader);
            return 0;
        }
        return shader;
    };
    const GLuint vs = compile(GL_VERTEX_SHADER, kVertexShader);
    // The fragment shader is compiled only if the vertex shader compiled; error holds the first
    // failing shader's log.
    const GLuint fs = vs ? compile(GL_FRAGMENT_SHADER, kFragmentShader) : 0;
    if (!vs || !fs) {
        // If the vertex shader failed, vs is 0 and this delete is ignored; if only the fragment
        // shader failed, it frees the vertex shader.
        f->glDeleteShader(vs);
        return false;
    }
    program = f->glCreateProgram();
    f->glAttachShader(program, vs);
    f->glAttachShader(program, fs);
    f->glLinkProgram(program);
    // The shaders are flagged for deletion now; they go with the program.
    f->glDeleteShader(vs);
    f->glDeleteShader(fs);
    GLint ok = 0;
    f->glGetProgramiv(program, GL_LINK_STATUS, &ok);
    if (!ok) {
        // The program name is kept in program, so the destructor deletes it.
        error = "shader program does not link";
        return false;
    }
    matrixLocation = f->glGetUniformLocation(program, "u_matrix");
    mirrorLocation = f->glGetUniformLocation(program, "u_mirrorY");
    f->glUseProgram(program);
    // The sampler reads texture unit 0, the unit bindTexture binds, and the mirror starts at 1 (no
    // flip).
    f->glUniform1i(f->glGetUniformLocation(program, "u_texture"), 0);
    f->glUniform1f(mirrorLocation, 1.0f);
    return true;
}

// Colour and depth storage match the frame size; the framebuffer stays bound, so drawing goes into
// it rather than the window.
bool GlDevice::Impl::buildFramebuffer(int width, int height)
{
    f->glGenFramebuffers(1, &framebuffer);
    f->glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    f->glGenRenderbuffers(1, &colourBuffer);
    f->glBindRenderbuffer(GL_RENDERBUFFER, colourBuffer);
    f->glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, width, height);
    f->glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, colourBuffer);
    f->glGenRenderbuffers(1, &depthBuffer);
    f->glBindRenderbuffer(GL_RENDERBUFFER, depthBuffer);
    f->glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, width, height);
    f->glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depthBuffer);
    return f->glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
}

GLuint GlDevice::Impl::makeTexture(int width, int height, GLenum internalFormat, const void* words, bool mipmaps)
{
    GLuint name = 0;
    f->glGenTextures(1, &name);
    f->glBindTexture(GL_TEXTURE_2D, name);
    // Rows are read as tightly packed 32-bit words with no extra row length.
    f->glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    f->glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    // 0x00RRGGBB words are the bytes B, G, R, 0 in memory.
    f->glTexImage2D(GL_TEXTURE_2D, 0, GLint(internalFormat), width, height, 0, GL_BGRA, GL_UNSIGNED_BYTE, words);
    // A mipmapped texture repeats at its edges; one without mipmaps clamps to its edges and
    // filters linearly.
    if (mipmaps) {
        f->glGenerateMipmap(GL_TEXTURE_2D);
        f->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
        f->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
        f->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
    } else {
        f->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        f->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        f->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    }
    f->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    return name;
}

void GlDevice::Impl::applyState(const DrawState& state)
{
    if (state.cull == Cull::None) {
        f->glDisable(GL_CULL_FACE);
    } else {
        // With glFrontFace(GL_CW) set in create, GL_BACK removes counter-clockwise triangles and
        // GL_FRONT removes clockwise ones.
        f->glEnable(GL_CULL_FACE);
        // Clockwise triangles face the viewer.
        f->glCullFace(state.cull == Cull::CounterClockwise ? GL_BACK : GL_FRONT);
    }
    if (state.depthTest)
        f->glEnable(GL_DEPTH_TEST);
    else
        f->glDisable(GL_DEPTH_TEST);
    // Depth writing is set apart from the test, so a draw can test without writing or write
    // without testing.
    f->glDepthMask(state.depthWrite ? GL_TRUE : GL_FALSE);
    if (state.blend) {
        f->glEnable(GL_BLEND);
        f->glBlendFunc(blendFactor(state.source), blendFactor(state.destination));
    } else {
        f->glDisable(GL_BLEND);
    }
}

void GlDevice::Impl::bindTexture(TextureId texture)
{
    const auto it = textures.find(texture);
    f->glActiveTexture(GL_TEXTURE0);
    f->glBindTexture(GL_TEXTURE_2D, it == textures.end() ? white : it->second.name);
}

void GlDevice::Impl::setMatrix(const float m[16], bool mirror)
{
    // Passed untransposed; the vertex shader's note explains why the product still comes out as
    // row vector times matrix.
    f->glUniformMatrix4fv(matrixLocation, 1, GL_FALSE, m);
    f->glUniform1f(mirrorLocation, mirror ? -1.0f : 1.0f);
}

Result<DriverInfo> probeDriver()
{
    // Uses a throwaway offscreen context; it and its surface are destroyed when target goes out of
    // scope.
    Result<Target> target = makeTarget(nullptr);
    if (!target)
        return Error{target.error()};
    auto* f = QOpenGLVersionFunctionsFactory::get<QOpenGLFunctions_3_3_Core>(target->context.get());
    DriverInfo info;
    if (f) {
        info.version = glText(f, GL_VERSION);
        info.shadingLanguage = glText(f, GL_SHADING_LANGUAGE_VERSION);
        info.renderer = glText(f, GL_RENDERER);
        f->glGetIntegerv(GL_MAX_TEXTURE_SIZE, &info.maxTextureSize);
    } else {
        // No 3.3 core entry points: report what the context is, so the gate can say it is too old.
        const QSurfaceFormat format = target->context->format();
        // Example: a 2.1 context reports "2.1" and leaves the other fields empty and
        // maxTextureSize at whatever DriverInfo starts with.
        info.version = std::to_string(format.majorVersion()) + "." + std::to_string(format.minorVersion());
    }
    target->context->doneCurrent();
    return info;
}

// Leaves the vertex array and the array buffer bound so the caller's attribute pointers are
// recorded into this vertex array.
GlDevice::Impl::Mesh GlDevice::Impl::startMesh(const void* vertices, size_t bytes, int vertexCount)
{
    Mesh m;
    m.vertexCount = vertexCount;
    f->glGenVertexArrays(1, &m.vao);
    f->glBindVertexArray(m.vao);
    f->glGenBuffers(1, &m.vertices);
    f->glBindBuffer(GL_ARRAY_BUFFER, m.vertices);
    f->glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(bytes), vertices, GL_STATIC_DRAW);
    return m;
}

BufferId GlDevice::Impl::keepMesh(const Mesh& mesh)
{
    // Unbinding first keeps later element buffer binds from changing this mesh's vertex array.
    f->glBindVertexArray(0);
    const BufferId id = nextId++;
    meshes[id] = mesh;
    return id;
}

void GlDevice::Impl::deleteMesh(Mesh& mesh)
{
    // A strip has no index buffer; its name is 0 and that delete is ignored.
    f->glDeleteVertexArrays(1, &mesh.vao);
    f->glDeleteBuffers(1, &mesh.vertices);
    f->glDeleteBuffers(1, &mesh.indices);
}

void GlDevice::Impl::startDraw(const Mesh& mesh, TextureId texture, const DrawState& state)
{
    // Sets everything per draw, since drawOverlay and the other draw calls change program state,
    // blend state and the matrix.
    f->glUseProgram(program);
    applyState(state);
    setMatrix(transform, state.mirrorY);
    bindTexture(texture);
    f->glBindVertexArray(mesh.vao);
}

Result<std::unique_ptr<GlDevice>> GlDevice::create(QWindow* window, int width, int height)
{
    // The frame must be 1 to 16384 pixels each way.
    if (width <= 0 || height <= 0 || width > 16384 || height > 16384)
        return fail("frame size out of range");
    Result<Target> target = makeTarget(window);
    if (!target)
        return Error{target.error()};
    // On any later failure impl is destroyed and its destructor deletes what had been made.
    auto impl = std::make_unique<Impl>();
    impl->target = std::move(target.value());
    impl->f = QOpenGLVersionFunctionsFactory::get<QOpenGLFunctions_3_3_Core>(impl->target.context.get());
    if (!impl->f)
        return fail("the context offers no OpenGL 3.3 core functions");
    auto* f = impl->f;
    std::string error;
    if (!impl->buildProgram(error))
        return fail(error);
    if (!impl->buildFramebuffer(width, height))
        return fail("the frame buffer cannot be made");
    // White in the 0x00RRGGBB layout the texture upload expects.
    const uint32_t whiteWord = 0x00FFFFFF;
    impl->white = impl->makeTexture(1, 1, GL_RGB8, &whiteWord, false);
    f->glGenVertexArrays(1, &impl->overlayVao);
    f->glGenBuffers(1, &impl->overlayVertices);
    f->glBindVertexArray(impl->overlayVao);
    f->glBindBuffer(GL_ARRAY_BUFFER, impl->overlayVertices);
    // Room for four vertices, rewritten by each drawOverlay; only position and uv are attributes
    // here, and colour is set as a constant at draw time.
    f->glBufferData(GL_ARRAY_BUFFER, 4 * sizeof(MeshVertex), nullptr, GL_DYNAMIC_DRAW);
    f->glEnableVertexAttribArray(0);
    f->glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(MeshVertex), nullptr);
    f->glEnableVertexAttribArray(2);
    f->glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, sizeof(MeshVertex),
                             reinterpret_cast<void*>(offsetof(MeshVertex, u)));
    f->glBindVertexArray(0);
    // Clockwise triangles are front faces, as applyState's culling assumes.
    f->glFrontFace(GL_CW);
    f->glViewport(0, 0, width, height);

    // Kept in m_driver; addTexture checks sizes against maxTextureSize.
    DriverInfo info;
    info.version = glText(f, GL_VERSION);
    info.shadingLanguage = glText(f, GL_SHADING_LANGUAGE_VERSION);
    info.renderer = glText(f, GL_RENDERER);
    f->glGetIntegerv(GL_MAX_TEXTURE_SIZE, &info.maxTextureSize);
    std::unique_ptr<GlDevice> device(new GlDevice(std::move(impl), width, height));
    device->m_driver = std::move(info);
    return device;
}

GlDevice::GlDevice(std::unique_ptr<Impl> impl, int width, int height)
    : m_impl(std::move(impl)), m_width(width), m_height(height)
{
}

GlDevice::~GlDevice() = default;

bool GlDevice::makeCurrent() { return m_impl->makeCurrent(); }

TextureId GlDevice::createTexture(const uint32_t* pixels, int width, int height)
{
    return addTexture(pixels, width, height, false);
}

TextureId GlDevice::createAlphaTexture(const uint32_t* words, int width, int height)
{
    return addTexture(words, width, height, true);
}

TextureId GlDevice::addTexture(const uint32_t* words, int width, int height, bool alpha)
{
    // Returns 0 for no pixels, a non-positive size, a size above the driver's limit, or a context
    // that cannot be made current.
    if (!words || width <= 0 || height <= 0 || width > m_driver.maxTextureSize ||
        height > m_driver.maxTextureSize || !makeCurrent())
        return 0;
    // An opaque picture gets a mip chain; an overlay is drawn at its own size.
    const GLuint name = m_impl->makeTexture(width, height, alpha ? GL_RGBA8 : GL_RGB8, words, !alpha);
    const TextureId id = m_impl->nextId++;
    m_impl->textures[id] = {name, width, height};
    return id;
}

bool GlDevice::updateTexture(TextureId texture, const uint32_t* pixels, int width, int height)
{
    const auto it = m_impl->textures.find(texture);
    // Only a known texture of exactly its size is updated; anything else returns false and changes
    // nothing.
    if (it == m_impl->textures.end() || !pixels || width != it->second.width || height != it->second.height ||
        !makeCurrent())
        return false;
    auto* f = m_impl->f;
    f->glBindTexture(GL_TEXTURE_2D, it->second.name);
    f->glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    f->glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, width, height, GL_BGRA, GL_UNSIGNED_BYTE, pixels);
    // Rebuilds the mip chain from the new level 0.
    f->glGenerateMipmap(GL_TEXTURE_2D);
    return true;
}

void GlDevice::releaseTexture(TextureId texture)
{
    const auto it = m_impl->textures.find(texture);
    // An unknown id is ignored; a released id afterwards binds the white texture in draws.
    if (it == m_impl->textures.end() || !makeCurrent())
        return;
    m_impl->f->glDeleteTextures(1, &it->second.name);
    m_impl->textures.erase(it);
}

BufferId GlDevice::createMesh(const std::vector<MeshVertex>& vertices, const std::vector<uint32_t>& indices)
{
    if (vertices.empty() || indices.empty() || !makeCurrent())
        return 0;
    // Each index must address a vertex. Example: with 3 vertices, index 3 rejects the whole mesh.
    for (const uint32_t i : indices)
        if (i >= vertices.size())
            return 0;
    auto* f = m_impl->f;
    Impl::Mesh m = m_impl->startMesh(vertices.data(), vertices.size() * sizeof(MeshVertex), int(vertices.size()));
    m.count = int(indices.size());
    // Bound while the mesh's vertex array is bound, so the array records this index buffer.
    f->glGenBuffers(1, &m.indices);
    f->glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m.indices);
    f->glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(indices.size() * sizeof(uint32_t)), indices.data(),
                    GL_STATIC_DRAW);
    f->glEnableVertexAttribArray(0);
    f->glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(MeshVertex), nullptr);
    f->glEnableVertexAttribArray(2);
    f->glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, sizeof(MeshVertex),
                             reinterpret_cast<void*>(offsetof(MeshVertex, u)));
    return m_impl->keepMesh(m);
}

bool GlDevice::updateMeshVertices(BufferId mesh, const std::vector<MeshVertex>& vertices)
{
    const auto it = m_impl->meshes.find(mesh);
    // Only an indexed mesh with the same vertex count is updated; the buffer keeps its size.
    if (it == m_impl->meshes.end() || it->second.colour || int(vertices.size()) != it->second.vertexCount ||
        !makeCurrent())
        return false;
    auto* f = m_impl->f;
    f->glBindBuffer(GL_ARRAY_BUFFER, it->second.vertices);
    f->glBufferSubData(GL_ARRAY_BUFFER, 0, GLsizeiptr(vertices.size() * sizeof(MeshVertex)), vertices.data());
    return true;
}

BufferId GlDevice::createColourStrip(const std::vector<ColourVertex>& vertices)
{
    if (vertices.empty() || !makeCurrent())
        return 0;
    auto* f = m_impl->f;
    Impl::Mesh m = m_impl->startMesh(vertices.data(), vertices.size() * sizeof(ColourVertex), int(vertices.size()));
    m.colour = true;
    m.count = int(vertices.size());
    f->glEnableVertexAttribArray(0);
    f->glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(ColourVertex), nullptr);
    // 0x00RRGGBB words: the bytes B, G, R, 0.
    f->glEnableVertexAttribArray(3);
    // GL_BGRA as the size reads the four bytes swizzled and scaled to 0..1, so the word's red
    // lands in .r.
    f->glVertexAttribPointer(3, GL_BGRA, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(ColourVertex),
                             reinterpret_cast<void*>(offsetof(ColourVertex, colour)));
    f->glEnableVertexAttribArray(2);
    f->glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, sizeof(ColourVertex),
                             reinterpret_cast<void*>(offsetof(ColourVertex, u)));
    return m_impl->keepMesh(m);
}

void GlDevice::releaseBuffer(BufferId buffer)
{
    const auto it = m_impl->meshes.find(buffer);
    // An unknown id is ignored.
    if (it == m_impl->meshes.end() || !makeCurrent())
        return;
    m_impl->deleteMesh(it->second);
    m_impl->meshes.erase(it);
}

void GlDevice::clear(uint32_t colour)
{
    if (!makeCurrent())
        return;
    auto* f = m_impl->f;
    // Rebinds the frame and viewport, since present binds the window's framebuffer in between.
    f->glBindFramebuffer(GL_FRAMEBUFFER, m_impl->framebuffer);
    f->glViewport(0, 0, m_width, m_height);
    // glClear leaves depth alone while depth writing is off, so the mask is turned on first.
    f->glDepthMask(GL_TRUE);
    // Example: 0x00336699 clears to red 0.2, green 0.4, blue 0.6.
    f->glClearColor(float((colour >> 16) & 0xFF) / 255.0f, float((colour >> 8) & 0xFF) / 255.0f,
                    float(colour & 0xFF) / 255.0f, 1.0f);
    f->glClearDepth(1.0);
    f->glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

// Copied; it applies to every later mesh and strip draw until replaced.
void GlDevice::setTransform(const float matrix[16]) { std::memcpy(m_impl->transform, matrix, sizeof m_impl->transform); }

void GlDevice::drawMesh(BufferId mesh, TextureId texture, int firstIndex, int count, const DrawState& state)
{
    const auto it = m_impl->meshes.find(mesh);
    // The index range must lie inside the mesh; 64-bit sums keep it from overflowing. Example:
    // with 6 indices, first 3 and count 3 draws, count 4 draws nothing.
    if (it == m_impl->meshes.end() || it->second.colour || firstIndex < 0 || count <= 0 ||
        int64_t(firstIndex) + count > it->second.count)
        return;
    auto* f = m_impl->f;
    m_impl->startDraw(it->second, texture, state);
    // Meshes carry no colour: they draw their texture as it is.
    m_impl->target.context->functions()->glVertexAttrib4f(3, 1.0f, 1.0f, 1.0f, 1.0f);
    f->glDrawElements(GL_TRIANGLES, count, GL_UNSIGNED_INT,
                      reinterpret_cast<void*>(uintptr_t(firstIndex) * sizeof(uint32_t)));
    f->glBindVertexArray(0);
}

void GlDevice::drawColourStrip(BufferId strip, TextureId texture, const DrawState& state)
{
    const auto it = m_impl->meshes.find(strip);
    // Only strips are drawn here; an indexed mesh id draws nothing.
    if (it == m_impl->meshes.end() || !it->second.colour)
        return;
    auto* f = m_impl->f;
    m_impl->startDraw(it->second, texture, state);
    f->glDrawArrays(GL_TRIANGLE_STRIP, 0, it->second.count);
    f->glBindVertexArray(0);
}

void GlDevice::drawOverlay(TextureId texture, int x, int y, int width, int height)
{
    if (m_impl->textures.find(texture) == m_impl->textures.end())
        return;
    auto* f = m_impl->f;
    // Pixels from the top-left onto -1 .. 1, y up; depth in the middle of the range.
    const float l = 2.0f * float(x) / float(m_width) - 1.0f;
    const float r = 2.0f * float(x + width) / float(m_width) - 1.0f;
    const float t = 1.0f - 2.0f * float(y) / float(m_height);
    const float b = 1.0f - 2.0f * float(y + height) / float(m_height);
    const MeshVertex quad[4] = {
        {l, t, 0.5f, 0, 0, 0, 0.0f, 0.0f},
        {r, t, 0.5f, 0, 0, 0, 1.0f, 0.0f},
        {l, b, 0.5f, 0, 0, 0, 0.0f, 1.0f},
        {r, b, 0.5f, 0, 0, 0, 1.0f, 1.0f},
    };
    // Ignores the stored transform; the quad is already in clip space.
    constexpr float kIdentity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    f->glUseProgram(m_impl->program);
    DrawState state;
    state.cull = Cull::None;
    state.depthTest = false;
    state.depthWrite = false;
    state.blend = true;
    // Adds the texture's colour unscaled and keeps the rest of the frame by 1 - alpha.
    state.source = Blend::One;  // premultiplied alpha
    state.destination = Blend::InverseSourceAlpha;
    m_impl->applyState(state);
    m_impl->setMatrix(kIdentity, false);
    m_impl->bindTexture(texture);
    f->glBindVertexArray(m_impl->overlayVao);
    f->glBindBuffer(GL_ARRAY_BUFFER, m_impl->overlayVertices);
    f->glBufferSubData(GL_ARRAY_BUFFER, 0, sizeof quad, quad);
    m_impl->target.context->functions()->glVertexAttrib4f(3, 1.0f, 1.0f, 1.0f, 1.0f);
    f->glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    f->glBindVertexArray(0);
}

void GlDevice::present()
{
    if (!makeCurrent())
        return;
    auto* f = m_impl->f;
    QWindow* window = m_impl->target.window;
    // With no window, or a window not exposed, it only waits for drawing to finish.
    if (!window || !window->isExposed()) {
        f->glFinish();
        return;
    }
    const qreal ratio = window->devicePixelRatio();
    // The window's size in device pixels; the frame is stretched to it with linear filtering.
    const int w = int(window->width() * ratio);
    const int h = int(window->height() * ratio);
    f->glBindFramebuffer(GL_READ_FRAMEBUFFER, m_impl->framebuffer);
    f->glBindFramebuffer(GL_DRAW_FRAMEBUFFER, m_impl->target.context->defaultFramebufferObject());
    f->glBlitFramebuffer(0, 0, m_width, m_height, 0, 0, w, h, GL_COLOR_BUFFER_BIT, GL_LINEAR);
    // Rebinds the frame so later draws go into it, not into the window.
    f->glBindFramebuffer(GL_FRAMEBUFFER, m_impl->framebuffer);
    m_impl->target.context->swapBuffers(window);
}

bool GlDevice::readPixels(uint32_t* target)
{
    // target must hold width times height 32-bit words.
    if (!target || !makeCurrent())
        return false;
    auto* f = m_impl->f;
    f->glBindFramebuffer(GL_FRAMEBUFFER, m_impl->framebuffer);
    f->glPixelStorei(GL_PACK_ALIGNMENT, 4);
    f->glReadPixels(0, 0, m_width, m_height, GL_BGRA, GL_UNSIGNED_BYTE, target);
    // The frame buffer's first row is the bottom one.
    const size_t w = size_t(m_width);
    // Swaps row r with row height-1-r. Example: height 5 swaps 0 with 4 and 1 with 3 and leaves
    // row 2.
    for (int r = 0; r < m_height / 2; ++r)
        std::swap_ranges(target + size_t(r) * w, target + size_t(r + 1) * w, target + size_t(m_height - 1 - r) * w);
    // Clears the fourth byte, leaving 0x00RRGGBB words.
    std::transform(target, target + w * size_t(m_height), target, [](uint32_t v) { return v & 0x00FFFFFFu; });
    return true;
}

}  // namespace platform::gl
