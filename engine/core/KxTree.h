#pragma once
// A tree of nodes that each carry one object. Ownership flags decide what a
// node deletes with itself: its object, its next sibling and its first child.
#include "engine/core/KxObject.h"

class KxTree : public KxObject {
  KX_DECLARE_DTI(KxTree)
 public:
  class Node : public KxObject {
    KX_DECLARE_DTI(Node)
   public:
    Node() = default;
    ~Node() override;
    Node(const Node&) = delete;
    Node& operator=(const Node&) = delete;
    void registerProperties(KxPropertyList* list) override;

    KxObject* mpObject = nullptr;
    Node* mpNext = nullptr;
    Node* mpBack = nullptr;
    Node* mpParent = nullptr;
    Node* mpChild = nullptr;
    bool mOwnsObject = true;
    bool mOwnsChild = true;
    bool mOwnsNext = true;
  };

  KxTree() = default;
  ~KxTree() override;
  KxTree(const KxTree&) = delete;
  KxTree& operator=(const KxTree&) = delete;
  void registerProperties(KxPropertyList* list) override;

  Node* mpRoot = nullptr;
  bool mOwnsRoot = true;
};

static_assert(sizeof(KxTree) == 24 && sizeof(KxTree::Node) == 56);
