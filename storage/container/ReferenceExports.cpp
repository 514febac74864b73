// The exported reference functions: keys inside a value mapped to objects.
#include "storage/container/Records.h"

using namespace scx::container;

// Gives clients the reference operations of a value as exported calls. Each body checks its
// handles, then passes the work to the reference list functions, while RunCall turns a CallAbort
// into the failure result: null, 0, or a plain return for the delete. The 4-byte key stays in the
// client's buffer, which serves as input and, for new keys, lookups by object and steps, also as
// output.
SCX_EXPORT uint8_t* CMSetReference(CMValue value, CMObject referencedObject, CMReference theReferenceData) {
  return RunCall<uint8_t*>(nullptr, [&]() -> uint8_t* {
    Value* v = CheckValue(value);
    Object* o = CheckObject(referencedObject);
    if (!theReferenceData) throw CallAbort{};
    SetReference(v, o, theReferenceData);
    return theReferenceData;
  });
}

SCX_EXPORT uint8_t* CMNewReference(CMValue value, CMObject referencedObject, CMReference theReferenceData) {
  return RunCall<uint8_t*>(nullptr, [&]() -> uint8_t* {
    Value* v = CheckValue(value);
    Object* o = CheckObject(referencedObject);
    if (!theReferenceData) throw CallAbort{};
    // SetReference makes the same check, but by then the client's buffer would already be
    // overwritten.
    CheckSameContainers(v, o);
    // The key is the object's own ID in the container's number form, so asking again for the same
    // object finds that entry and adds none.
    FormatNumber(v->container, theReferenceData, o->id);
    SetReference(v, o, theReferenceData);
    return theReferenceData;
  });
}

SCX_EXPORT CMObject CMGetReferencedObject(CMValue value, CMReference theReferenceData) {
  return RunCall<CMObject>(nullptr, [&]() -> CMObject {
    Value* v = CheckValue(value);
    if (!theReferenceData) return nullptr;
    Object* o = ReferencedObject(v, theReferenceData);
    // Every successful lookup adds a use, even for a key looked up before.
    if (o) ++o->useCount;
    return ToHandle(o);
  });
}

SCX_EXPORT uint8_t* CMGetReferenceForObject(CMValue value, CMObject referencedObject, CMReference theReferenceData) {
  return RunCall<uint8_t*>(nullptr, [&]() -> uint8_t* {
    Value* v = CheckValue(value);
    Object* o = CheckObject(referencedObject);
    CheckSameContainers(v, o);
    if (!theReferenceData) return nullptr;
    return ReferenceKeyFor(v, o, theReferenceData) ? theReferenceData : nullptr;
  });
}

SCX_EXPORT void CMDeleteReference(CMValue value, CMReference theReferenceData) {
  RunCall([&] {
    Value* v = CheckValue(value);
    if (theReferenceData) DeleteReference(v, theReferenceData);
  });
}

SCX_EXPORT CMCount CMCountReferences(CMValue value) {
  return RunCall<CMCount>(0, [&] { return CountReferences(CheckValue(value)); });
}

SCX_EXPORT uint8_t* CMGetNextReference(CMValue value, CMReference currReferenceData) {
  return RunCall<uint8_t*>(nullptr, [&]() -> uint8_t* {
    Value* v = CheckValue(value);
    // At either end the result is null and the buffer keeps the last key.
    return currReferenceData && StepReference(v, currReferenceData, true) ? currReferenceData : nullptr;
  });
}

SCX_EXPORT uint8_t* CMGetPrevReference(CMValue value, CMReference currReferenceData) {
  return RunCall<uint8_t*>(nullptr, [&]() -> uint8_t* {
    Value* v = CheckValue(value);
    return currReferenceData && StepReference(v, currReferenceData, false) ? currReferenceData : nullptr;
  });
}
