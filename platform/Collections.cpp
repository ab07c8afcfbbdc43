/*
 * Holds the single out-of-line definition of CObject's virtual destructor.
 */
#include "platform/Collections.h"

CObject::~CObject() = default;
