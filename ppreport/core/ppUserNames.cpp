#include "ppreport/core/ppUserNames.h"

#include "ppreport/core/ppComm.h"

void TppUserNameIndex::Add(TppCommunicator* C) {
  if (!C || Holds(C)) return;
  const TEntry E{C, Key(C->GetUserName()), FNextOrder++};
  FEntries.Insert(HashPointer(C), C, E);
  if (E.Key) FByKey.Insert(E.Key, C, E.Order);
}

void TppUserNameIndex::Remove(const TComponent* C) {
  auto* S = FEntries.Find(HashPointer(C), C);
  if (!S) return;
  if (S->Payload.Key) FByKey.Erase(S->Payload.Key, S->Payload.Self);
  FEntries.Erase(HashPointer(C), C);
}

void TppUserNameIndex::Rekey(TppCommunicator* C) {
  auto* S = C ? FEntries.Find(HashPointer(C), C) : nullptr;
  if (!S) return;
  const uint64_t Now = Key(C->GetUserName());
  TEntry& E = S->Payload;
  if (Now == E.Key) return;
  if (E.Key) FByKey.Erase(E.Key, C);
  E.Key = Now;
  if (Now) FByKey.Insert(Now, C, E.Order);
}
