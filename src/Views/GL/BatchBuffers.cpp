/*
 * Owns the GL calls that set up, bind and draw a batch's vertex array object with its two buffers,
 * and fills in the index pattern for quads. create() comes before setLayout(), and each draw reads
 * whatever index buffer bind() left bound.
 */
#include "GL/BatchBuffers.h"
#include "GL/GlContext.h"
#include <QOpenGLFunctions>
#include <cstdint>

void BatchBuffers::create()
{
    vertexArray.create();
    vertexBuffer.create();
    indexBuffer.create();
}

void BatchBuffers::setLayout(int stride, std::initializer_list<VertexAttribute> attributes)
{
    vertexArray.bind();
    vertexBuffer.bind();
    for (const VertexAttribute& a : attributes)
        enableVertexAttribute(a.location, a.components, a.type, a.normalized, stride, a.offset);
    // The array object has already recorded this buffer for each attribute, so unbinding it here
    // loses nothing.
    vertexBuffer.release();
    vertexArray.release();
}

void BatchBuffers::bind()
{
    vertexArray.bind();
    vertexBuffer.bind();
    indexBuffer.bind();
}

void BatchBuffers::release()
{
    // With the array object still bound, this also clears its index buffer binding, which is why
    // bind() binds that buffer anew.
    indexBuffer.release();
    vertexBuffer.release();
    vertexArray.release();
}

void BatchBuffers::drawTriangles(int count, int firstIndex)
{
    if (count <= 0)
        return;
    // GL wants a byte offset and an index takes 2 bytes: firstIndex 6 becomes 12.
    if (QOpenGLFunctions* f = currentGLFunctions())
        f->glDrawElements(GL_TRIANGLES, count, GL_UNSIGNED_SHORT,
                          reinterpret_cast<const void*>(static_cast<intptr_t>(firstIndex) * 2));
}

void BatchBuffers::destroy()
{
    indexBuffer.destroy();
    vertexBuffer.destroy();
    vertexArray.destroy();
}

void buildQuadIndexArray(std::vector<uint16_t>& indices, int count, const std::array<int, 6>& corners)
{
    indices.resize(6 * static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        uint16_t* out = &indices[6 * static_cast<size_t>(i)];
        // Corners 0,1,2,0,2,3 give quad 1 the indices 4,5,6,4,6,7. Vertex numbers fit 16 bits for
        // up to 16384 quads.
        for (int k = 0; k < 6; ++k)
            out[k] = static_cast<uint16_t>(4 * i + corners[static_cast<size_t>(k)]);
    }
}
