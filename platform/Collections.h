// The framework's root object class, its growable arrays and its lists.
// Lists hold pointers they do not own; arrays hold values.
#pragma once

#include <vector>

#include "platform/Export.h"
#include "platform/String.h"
#include "platform/Types.h"

// The virtual destructor lets an object be deleted through a CObject pointer, the type CObList
// stores.
class IRPLATFORM_API CObject {
public:
    CObject() = default;
    CObject(const CObject&) = default;
    CObject& operator=(const CObject&) = default;
    virtual ~CObject();
};

// Growable array of values; SetAtGrow fills the gap with value-initialised
// elements and ignores a negative index (there is nothing to grow towards).
template <typename T>
class CGrowableArray {
public:
    int GetSize() const { return static_cast<int>(m_items.size()); }
    int GetCount() const { return GetSize(); }
    bool IsEmpty() const { return m_items.empty(); }
    // Checked access: at throws std::out_of_range, also for a negative index, which the cast turns
    // into a huge one.
    const T& GetAt(int i) const { return m_items.at(static_cast<size_t>(i)); }
    T& ElementAt(int i) { return m_items.at(static_cast<size_t>(i)); }
    const T& operator[](int i) const { return GetAt(i); }
    T& operator[](int i) { return ElementAt(i); }
    void SetAt(int i, const T& v) { m_items.at(static_cast<size_t>(i)) = v; }
    void SetAtGrow(int i, const T& v)
    {
        if (i < 0) return;
        // With two elements and i = 5 the array grows to six; 2 to 4 are the value-initialised
        // gap.
        if (i >= GetSize()) m_items.resize(static_cast<size_t>(i) + 1);
        m_items[static_cast<size_t>(i)] = v;
    }
    int Add(const T& v)
    {
        m_items.push_back(v);
        return GetSize() - 1;
    }
    void RemoveAll() { m_items.clear(); }
    // A negative size empties the array; shrinking drops elements from the end.
    void SetSize(int n) { m_items.resize(n > 0 ? static_cast<size_t>(n) : 0); }
    void Copy(const CGrowableArray& other) { m_items = other.m_items; }
    const std::vector<T>& Items() const { return m_items; }

private:
    std::vector<T> m_items;
};

class IRPLATFORM_API CUIntArray : public CObject, public CGrowableArray<UINT> {};
class IRPLATFORM_API CStringArray : public CObject, public CGrowableArray<CString> {};

// Ordered list walked from its head: POSITION pos = GetHeadPosition(); while
// (pos) { item = GetNext(pos); }. A position is the address of a node.
template <typename T>
class CPtrListOf {
public:
    // The block size is only kept for GetBlockSize; nodes are allocated one at a time.
    explicit CPtrListOf(int blockSize = 10) : m_nBlockSize(blockSize) {}
    // No copying, because the destructor deletes the nodes and two lists sharing them would delete
    // them twice.
    CPtrListOf(const CPtrListOf&) = delete;
    CPtrListOf& operator=(const CPtrListOf&) = delete;
    ~CPtrListOf() { RemoveAll(); }

    int GetCount() const { return m_nCount; }
    bool IsEmpty() const { return m_nCount == 0; }
    void AddTail(T item)
    {
        // In an empty list there is no tail to link from, so the new node becomes the head as
        // well.
        Node* node = new Node{std::move(item), nullptr};
        (m_pTail ? m_pTail->pNext : m_pHead) = node;
        m_pTail = node;
        ++m_nCount;
    }
    void AddHead(T item)
    {
        m_pHead = new Node{std::move(item), m_pHead};
        if (!m_pTail) m_pTail = m_pHead;
        ++m_nCount;
    }
    // The list must not be empty, as the head is used unchecked. The value is moved out before its
    // node is deleted, and taking the last node clears the tail, so that AddTail does not link to
    // freed memory.
    T RemoveHead()
    {
        Node* node = m_pHead;
        m_pHead = node->pNext;
        if (!m_pHead) m_pTail = nullptr;
        --m_nCount;
        T item = std::move(node->value);
        delete node;
        return item;
    }
    void RemoveAll()
    {
        while (m_pHead) RemoveHead();
    }
    const T& GetHead() const { return m_pHead->value; }
    POSITION GetHeadPosition() const { return reinterpret_cast<POSITION>(m_pHead); }
    // Moves pos on before returning, so it is null after the last item and the loop ends. pos must
    // not be null on entry. The reference points into the node and holds until that node is
    // removed.
    T& GetNext(POSITION& pos) const
    {
        Node* node = reinterpret_cast<Node*>(pos);
        pos = reinterpret_cast<POSITION>(node->pNext);
        return node->value;
    }
    int GetBlockSize() const { return m_nBlockSize; }

private:
    struct Node {
        T value;
        Node* pNext;
    };
    // Head and tail are both null exactly when the count is 0; otherwise the tail's pNext is null.
    Node* m_pHead = nullptr;
    Node* m_pTail = nullptr;
    int m_nCount = 0;
    int m_nBlockSize;
};

class IRPLATFORM_API CObList : public CObject, public CPtrListOf<CObject*> {
public:
    explicit CObList(int blockSize = 10) : CPtrListOf<CObject*>(blockSize) {}
};

class IRPLATFORM_API CStringList : public CObject, public CPtrListOf<CString> {
public:
    explicit CStringList(int blockSize = 10) : CPtrListOf<CString>(blockSize) {}
};
