#pragma once
// A node graph view as the deriving views make one: data values mapped to
// scene positions (x / 5 across, 600 - y / 5 up), and a record of what the
// base class called back.
#include "Graph/Edge.h"
#include "Graph/GraphWidget.h"
#include "Graph/Node.h"
#include "Tones/ToneGeneratorOptions.h"
#include <QFont>
#include <QGraphicsScene>
#include <QPainter>
#include <QPointF>
#include <algorithm>
#include <vector>

namespace GraphTestSupport {

class TestGraph : public GraphWidget
{
public:
    using GraphWidget::GraphWidget;

    QPointF nodePosition(float x, float y) override { return QPointF(x / 5, 600 - y / 5); }
    void itemMoved(Node* node) override { moved.push_back(node); }
    // The vowel chart picks the label's font here.
    void drawNodeDecoration(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*) override
    {
        ++decorations;
        painter->setFont(labelFont);
    }

    std::vector<Node*> moved;
    int decorations = 0;
    QFont labelFont;
};

// A path node whose first resonances lie at the frequencies given.
inline FormantPathNode pathNode(std::vector<double> frequencies, uint32_t color, double timeFraction)
{
    FormantPathNode node;
    for (double hz : frequencies)
        node.filters.push_back({true, hz, 80.0});
    node.color = color;
    node.timeFraction = timeFraction;
    return node;
}

// Nodes at (100 + 100 i, 300), added as a user would (model written).
inline void addChain(GraphWidget& view, int count)
{
    for (int i = 0; i < count; ++i)
        view.addNode(QPointF(100 + 100 * i, 300));
}

inline int countEdges(const QGraphicsScene& scene)
{
    int edges = 0;
    for (QGraphicsItem* item : scene.items())
        edges += dynamic_cast<Edge*>(item) != nullptr;
    return edges;
}

// Every edge of the scene joins two neighbours of the chain, each pair once.
inline bool edgesJoinNeighbours(const GraphWidget& view)
{
    const QVector<Node*>& nodes = view.getNodes();
    if (countEdges(*view.scene()) != std::max(0, nodes.size() - 1))
        return false;
    for (int i = 0; i + 1 < nodes.size(); ++i) {
        bool joined = false;
        for (Edge* edge : nodes[i]->getEdges())
            joined = joined
                || (edge->getSource() == nodes[i] && edge->getDest() == nodes[i + 1]
                    && nodes[i + 1]->getEdges().contains(edge));
        if (!joined)
            return false;
    }
    return true;
}

}  // namespace GraphTestSupport
