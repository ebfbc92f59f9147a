// The filter language of datasets: comparisons (=, <>, <, >, <=, >=), [NOT] BETWEEN, LIKE with % and _
// (and an optional ESCAPE character), IS [NOT] NULL, AND, OR, NOT and parentheses over field names,
// quoted strings, numbers, TRUE, FALSE, NULL, UPPER(x) and CAST(x AS DATE). Parsed once, then evaluated
// per row; text comparisons ignore case, as the database's collation does, unless an operand is marked
// BINARY. A comparison with NULL is unknown, and an unknown row is not shown.
#pragma once

#include "platform/dataset/Field.h"

#include <QVector>
#include <functional>
#include <memory>

class TFilterExpression
{
  public:
    // Finds a field by name: its position in the row and its type; false when there is none.
    using TFieldResolver = std::function<bool(const QString &name, int &index, TFieldType &type)>;

    struct TNode;

    // Raises EDatabaseError naming the fault ("Filter expression: ...").
    static std::unique_ptr<TFilterExpression> Parse(const QString &text, const TFieldResolver &resolve);
    ~TFilterExpression();

    bool Evaluate(const QVector<QVariant> &row) const;

  private:
    TFilterExpression() = default;
    std::unique_ptr<TNode> m_root;
};
