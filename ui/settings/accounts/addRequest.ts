// The add form opens when the store's request counter grows. The last count each store's
// section answered is kept here, so a section drawn anew answers a request made just before
// it appeared but not one it already answered.
const answered = new WeakMap<object, number>();

/** Whether `count` is a request the section has not answered yet; marks it answered. */
export function takeAddRequest(store: object, count: number): boolean {
  const last = answered.get(store) ?? 0;
  answered.set(store, Math.max(last, count));
  return count > last;
}
