/*
 * Describes TppCacheable to the runtime type system: a function-local static record built on first
 * call and layered on TppRelative's record, exposing the five cache read-outs as properties and
 * SaveToCache as a method taking one page number.
 */
#include "ppreport/core/ppCacheRTTI.h"

#include "ppreport/core/ppCache.h"
#include "ppreport/core/ppCommRTTI.h"
#include "ppreport/core/ppRTTIDef.h"

const TraRTTI& TraTppCacheableRTTI() {
  using C = TppCacheable;
  static const TraRTTI Info = TraRTTIDef<C>("TraTppCacheableRTTI", TraTppRelativeRTTI())
                                  .Prop("CacheCount", &C::CacheCount)
                                  .Prop("CachePageCount", &C::CachePageCount)
                                  .Prop("CachePosition", &C::CachePosition)
                                  .Prop("CacheRecordSize", &C::CacheRecordSize)
                                  .Prop("CacheStream", &C::CacheStream)
                                  .Method("SaveToCache", &C::SaveToCache, {"aCachePageNo"});
  return Info;
}
