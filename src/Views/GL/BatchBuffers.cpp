#include "GL/BatchBuffers.h"
#include "GL/GlContext.h"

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
    indexBuffer.release();
    vertexBuffer.release();
    vertexArray.release();
}

void BatchBuffers::destroy()
{
    indexBuffer.destroy();
    vertexBuffer.destroy();
    vertexArray.destroy();
}
