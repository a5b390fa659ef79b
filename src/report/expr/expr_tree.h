#pragma once

// The tree a compiled expression evaluates: one node per literal,
// reference, operator and call. Nodes are immutable once built; their
// `height` lets the parser refuse trees deep enough to exhaust the stack
// while they are evaluated. Internal to the expression module.

#include <algorithm>
#include <cctype>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "report/expr/expr_functions.h"
#include "report/expr/expression.h"

namespace report::expr_tree {

constexpr int kMaxHeight = 200;  // deeper trees are refused (stack safety)

inline std::string Quoted(std::string_view text) { return "\"" + std::string(text) + "\""; }

class Node {
 public:
  virtual ~Node() = default;
  virtual Value Evaluate(ExpressionContext& context) const = 0;
  virtual void CollectAggregates(std::vector<const AggregateRef*>&) const {}
  int height = 1;
};

using NodePtr = std::unique_ptr<Node>;

class Literal : public Node {
 public:
  explicit Literal(Value value) : value_(std::move(value)) {}
  Value Evaluate(ExpressionContext&) const override { return value_; }

 private:
  Value value_;
};

class FieldNode : public Node {
 public:
  FieldNode(std::string dataset, std::string field)
      : dataset_(std::move(dataset)), field_(std::move(field)) {}
  Value Evaluate(ExpressionContext& context) const override;

 private:
  std::string dataset_, field_;
};

// A bare name or <Name>: a variable of the context, else a library function
// without arguments (Date, Now...), else a script function.
class NameNode : public Node {
 public:
  explicit NameNode(std::string name) : name_(std::move(name)), function_(FindFunction(name_)) {
    if (function_ && function_->min_arguments > 0) function_ = nullptr;
  }
  Value Evaluate(ExpressionContext& context) const override;

 private:
  std::string name_;
  const FunctionInfo* function_;
};

class PropertyNode : public Node {
 public:
  PropertyNode(std::string object, std::string property)
      : object_(std::move(object)), property_(std::move(property)) {}
  Value Evaluate(ExpressionContext& context) const override;

 private:
  std::string object_, property_;
};

class UnaryNode : public Node {
 public:
  UnaryNode(char op, NodePtr operand) : op_(op), operand_(std::move(operand)) {
    height = operand_->height + 1;
  }
  Value Evaluate(ExpressionContext& context) const override;
  void CollectAggregates(std::vector<const AggregateRef*>& out) const override;

 private:
  char op_;  // '-', '+', '!' (not)
  NodePtr operand_;
};

// Operators as one character: + - * / d(div) m(mod) &(and) |(or) ^(xor)
// l(shl) r(shr) = #(<>) < > L(<=) G(>=).
class BinaryNode : public Node {
 public:
  BinaryNode(char op, NodePtr left, NodePtr right)
      : op_(op), left_(std::move(left)), right_(std::move(right)) {
    height = std::max(left_->height, right_->height) + 1;
  }
  Value Evaluate(ExpressionContext& context) const override;
  void CollectAggregates(std::vector<const AggregateRef*>& out) const override;

 private:
  char op_;
  NodePtr left_, right_;
};

// "[a, b]": Format's argument list. Alone it is its only element.
class ListNode : public Node {
 public:
  explicit ListNode(std::vector<NodePtr> items) : items_(std::move(items)) {
    for (const auto& item : items_) height = std::max(height, item->height + 1);
  }
  Value Evaluate(ExpressionContext& context) const override;
  void EvaluateAll(ExpressionContext& context, std::vector<Value>& out) const;
  void CollectAggregates(std::vector<const AggregateRef*>& out) const override;

 private:
  std::vector<NodePtr> items_;
};

// `x in [a, b, c]`: true when x equals one of the items.
class InNode : public Node {
 public:
  InNode(NodePtr value, std::unique_ptr<ListNode> set) : value_(std::move(value)), set_(std::move(set)) {
    height = std::max(value_->height, set_->height) + 1;
  }
  Value Evaluate(ExpressionContext& context) const override;
  void CollectAggregates(std::vector<const AggregateRef*>& out) const override;

 private:
  NodePtr value_;
  std::unique_ptr<ListNode> set_;
};

class CallNode : public Node {
 public:
  CallNode(std::string name, const FunctionInfo* function, std::vector<NodePtr> arguments)
      : name_(std::move(name)), function_(function), arguments_(std::move(arguments)) {
    for (const auto& a : arguments_) height = std::max(height, a->height + 1);
  }
  Value Evaluate(ExpressionContext& context) const override;
  void CollectAggregates(std::vector<const AggregateRef*>& out) const override;

 private:
  std::string name_;
  const FunctionInfo* function_;  // null: asked of the context
  std::vector<NodePtr> arguments_;
};

// IIF(condition, when_true, when_false) evaluates only the branch it takes.
class IifNode : public Node {
 public:
  IifNode(NodePtr condition, NodePtr when_true, NodePtr when_false)
      : condition_(std::move(condition)), true_(std::move(when_true)), false_(std::move(when_false)) {
    height = std::max({condition_->height, true_->height, false_->height}) + 1;
  }
  Value Evaluate(ExpressionContext& context) const override;
  void CollectAggregates(std::vector<const AggregateRef*>& out) const override;

 private:
  NodePtr condition_, true_, false_;
};

class AggregateNode : public Node {
 public:
  explicit AggregateNode(AggregateRef ref) : ref_(std::move(ref)) {}
  Value Evaluate(ExpressionContext& context) const override { return context.Aggregate(ref_); }
  void CollectAggregates(std::vector<const AggregateRef*>& out) const override;

 private:
  AggregateRef ref_;
};

// An expression and its source. Faults that evaluation raises name the
// source (ExpressionError::InExpression).
class CompiledExpression : public Expression {
 public:
  CompiledExpression(std::string source, NodePtr root)
      : source_(std::move(source)), root_(std::move(root)) {}
  Value Evaluate(ExpressionContext& context) const override;
  const std::string& source() const override { return source_; }
  std::vector<const AggregateRef*> Aggregates() const override;

 private:
  std::string source_;
  NodePtr root_;
};

}  // namespace report::expr_tree
