#pragma once

#include "document/PropInfo.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

class TFiler;
class TCollection;
class TComponent;

// An object that the property stream can write and read: its published properties
// come from its class description, its custom properties from DeclareCustomProperties.
class TPersistent {
public:
    virtual ~TPersistent() = default;

    static const TClassInfo& StaticClassInfo();
    virtual const TClassInfo& ClassInfo() const { return StaticClassInfo(); }
    std::string_view ClassName() const { return ClassInfo().ClassName(); }

    // Declares the custom properties to the writer or reader; a class runs its base
    // class's hook first.
    virtual void DeclareCustomProperties(TFiler&) { }

    virtual TCollection* AsCollection() { return nullptr; }
    virtual TComponent* AsComponent() { return nullptr; }

protected:
    TPersistent() = default;
    TPersistent(const TPersistent&) = default;
    TPersistent& operator=(const TPersistent&) = default;
};

class TCollectionItem : public TPersistent {
public:
    static const TClassInfo& StaticClassInfo();
    const TClassInfo& ClassInfo() const override { return StaticClassInfo(); }

    virtual std::unique_ptr<TCollectionItem> Clone() const = 0;
};

// An ordered list of items of one class; copies are deep.
class TCollection : public TPersistent {
public:
    static const TClassInfo& StaticClassInfo();
    const TClassInfo& ClassInfo() const override { return StaticClassInfo(); }
    TCollection* AsCollection() override { return this; }

    TCollection() = default;
    TCollection(const TCollection& other);
    TCollection& operator=(const TCollection& other);
    TCollection(TCollection&&) noexcept = default;
    TCollection& operator=(TCollection&&) noexcept = default;

    int Count() const { return static_cast<int>(items_.size()); }
    TCollectionItem& Item(int index) { return *items_.at(static_cast<size_t>(index)); }
    const TCollectionItem& Item(int index) const { return *items_.at(static_cast<size_t>(index)); }
    // A new item of the collection's class at the end.
    TCollectionItem& Add();
    void Append(std::unique_ptr<TCollectionItem> item);
    void Clear() { items_.clear(); }

protected:
    virtual std::unique_ptr<TCollectionItem> CreateItem() const = 0;

private:
    std::vector<std::unique_ptr<TCollectionItem>> items_;
};

// Typed access over a collection whose items are all of class T.
template <class T, class Base = TCollection> class TItemCollection : public Base {
public:
    T& operator[](int index) { return static_cast<T&>(this->Item(index)); }
    const T& operator[](int index) const { return static_cast<const T&>(this->Item(index)); }
    T& Add() { return static_cast<T&>(Base::Add()); }

protected:
    std::unique_ptr<TCollectionItem> CreateItem() const override { return std::make_unique<T>(); }
};

// An object with a name that owns its child components.
class TComponent : public TPersistent {
public:
    static const TClassInfo& StaticClassInfo();
    const TClassInfo& ClassInfo() const override { return StaticClassInfo(); }
    TComponent* AsComponent() override { return this; }

    std::string Name;

    const std::vector<std::unique_ptr<TComponent>>& Children() const { return children_; }
    void InsertChild(std::unique_ptr<TComponent> child) { children_.push_back(std::move(child)); }
    // Called when the whole stream that loaded this component has been read.
    virtual void Loaded() { }

private:
    std::vector<std::unique_ptr<TComponent>> children_;
};

// What the writer and the reader share: the declaration of custom properties.
class TReader;
class TWriter;
namespace plat {
class MemoryStream;
}

class TFiler {
public:
    using ReadProc = void (*)(TReader&, TPersistent&);
    using WriteProc = void (*)(TWriter&, TPersistent&);
    using BlockReadProc = void (*)(plat::MemoryStream&, TPersistent&);
    using BlockWriteProc = void (*)(plat::MemoryStream&, TPersistent&);

    virtual ~TFiler() = default;

    // A plain custom property: the writer puts ordinary values, the reader gets them.
    virtual void DeclareCustomProperty(
        std::string_view name, TPersistent& owner, ReadProc read, WriteProc write, bool hasData)
        = 0;
    // A block property: its bytes travel as one pvBytes value.
    virtual void DeclareCustomBlockProperty(std::string_view name, TPersistent& owner,
        BlockReadProc read, BlockWriteProc write, bool hasData)
        = 0;

    // The object of the outermost write or read (a collection or the root component).
    TPersistent* Root() const { return root_; }

protected:
    TPersistent* root_ = nullptr;
};
