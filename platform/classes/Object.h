#pragma once
// Root of the object model: a polymorphic object (event senders, objects held by lists, streams).
// Apart from Classes.h so that the streams can descend from it without the rest of the model.
class TObject {
public:
  virtual ~TObject() = default;
};
