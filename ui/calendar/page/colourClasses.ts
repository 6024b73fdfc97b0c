// Chips and blocks take their colours from one shared rule per colour instead of custom properties
// in their own style: a style of its own per element made the week's hundreds of blocks cost about
// twice as much to style. The values are data (an event's tint), so they are set as property
// values, never written into style text.
const classes = new Map<string, string>();
// per bar colour, per tint (or none): a busy week asks for the same few pairs hundreds of times
const pairs = new Map<string, Map<string | undefined, string>>();
let holder: HTMLStyleElement | null = null;

function rules(): CSSStyleSheet {
  if (!holder?.isConnected) {
    holder = document.createElement('style');
    holder.dataset.calendarColours = '';
    document.head.appendChild(holder);
    // the rules went with their sheet: the classes made for it are forgotten
    classes.clear();
    pairs.clear();
  }
  return holder.sheet!;
}

/** The class that sets `property` (a custom property the calendar's styles read) to `value`. */
export function colourClass(property: '--chip-bar' | '--chip-tint' | '--cell-tint', value: string): string {
  // first, so a sheet that went is made again and its classes forgotten
  const s = rules();
  const key = `${property}:${value}`;
  let name = classes.get(key);
  if (!name) {
    name = `cal-colour-${classes.size}`;
    const rule = s.cssRules[s.insertRule(`.${name} {}`, s.cssRules.length)] as CSSStyleRule;
    rule.style.setProperty(property, value);
    classes.set(key, name);
  }
  return name;
}

/** The classes of a chip or block: its importance bar and, when it has one, its tint. */
export function chipColours(bar: string, tint: string | undefined): string {
  rules();
  let byTint = pairs.get(bar);
  if (!byTint) pairs.set(bar, (byTint = new Map()));
  let names = byTint.get(tint);
  if (names === undefined) {
    names = tint ? `${colourClass('--chip-bar', bar)} ${colourClass('--chip-tint', tint)}` : colourClass('--chip-bar', bar);
    byTint.set(tint, names);
  }
  return names;
}
