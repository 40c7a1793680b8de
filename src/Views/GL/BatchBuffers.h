#pragma once
#include <QOpenGLBuffer>
#include <QOpenGLVertexArrayObject>
#include <array>
#include <cstdint>
#include <initializer_list>
#include <vector>

// The GPU side of a GL batch: a vertex array object with a vertex and an
// index buffer that only grow. An upload larger than every one before
// re-allocates its buffer to exactly that size; any other upload overwrites
// the start of the allocation in place.
//
// GUI thread, with the batch's context current. Before create() (no GL set
// up yet) an upload does only the bookkeeping, so the sizes can be checked
// without a display; create() starts the bookkeeping afresh.

// One buffer of the pair.
class GrowOnlyBuffer
{
public:
    explicit GrowOnlyBuffer(QOpenGLBuffer::Type type) : buffer(type) {}

    bool create()
    {
        allocated = 0;
        return buffer.create();
    }
    bool bind() { return buffer.bind(); }
    void release() { buffer.release(); }
    void destroy()
    {
        buffer.destroy();
        allocated = 0;
    }

    // Writes bytes bytes of data at offset 0; nothing when bytes is 0 or
    // less. The buffer must be bound.
    void upload(const void* data, int bytes)
    {
        if (bytes <= 0)
            return;
        const bool created = buffer.isCreated();
        if (bytes > allocated) {
            if (created)
                buffer.allocate(data, bytes);
            allocated = bytes;
        } else if (created) {
            buffer.write(0, data, bytes);
        }
    }

    // Bytes allocated so far (0 before the first upload).
    int allocatedBytes() const { return allocated; }

private:
    QOpenGLBuffer buffer;
    int allocated = 0;
};

// A vertex attribute of the batch's vertex record; location -1 (a shader
// without it) is skipped.
struct VertexAttribute
{
    int location;
    int components;
    unsigned int type;   // GL_FLOAT, GL_UNSIGNED_BYTE, ...
    bool normalized;
    int offset;
};

// Resizes indices to 6 * count and writes for quad i (a = 4i) the indices
// a + corners[0] ... a + corners[5]: each batch's own corner order.
void buildQuadIndexArray(std::vector<uint16_t>& indices, int count, const std::array<int, 6>& corners);

class BatchBuffers
{
public:
    bool isCreated() const { return vertexArray.isCreated(); }
    // Creates the vertex array object and both buffers.
    void create();
    // Enables the attributes, in records of stride bytes, in the vertex array
    // object.
    void setLayout(int stride, std::initializer_list<VertexAttribute> attributes);
    // Binds the vertex array object, the vertex buffer and the index buffer.
    void bind();
    // Releases them, the index buffer first.
    void release();
    // glDrawElements(GL_TRIANGLES, count, GL_UNSIGNED_SHORT) from index
    // firstIndex of the bound index buffer; nothing when count is 0 or less
    // or no context is current.
    void drawTriangles(int count, int firstIndex = 0);
    // Destroys them, the index buffer first.
    void destroy();

    // The grow-only uploads; return the count of records written.
    template <typename Vertex>
    int uploadVertices(const std::vector<Vertex>& vertices)
    {
        vertexBuffer.upload(vertices.data(), static_cast<int>(vertices.size() * sizeof(Vertex)));
        return static_cast<int>(vertices.size());
    }
    int uploadIndices(const std::vector<uint16_t>& indices)
    {
        indexBuffer.upload(indices.data(), static_cast<int>(indices.size() * sizeof(uint16_t)));
        return static_cast<int>(indices.size());
    }
    int vertexBufferBytes() const { return vertexBuffer.allocatedBytes(); }
    int indexBufferBytes() const { return indexBuffer.allocatedBytes(); }

private:
    QOpenGLVertexArrayObject vertexArray;
    GrowOnlyBuffer vertexBuffer{QOpenGLBuffer::VertexBuffer};
    GrowOnlyBuffer indexBuffer{QOpenGLBuffer::IndexBuffer};
};
