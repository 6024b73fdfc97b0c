// Whether keystrokes belong to a text field: the window's shortcuts and the desk's Delete key
// leave them to it.
const TEXT_FIELDS = 'input, textarea, select, [role="textbox"], [contenteditable]:not([contenteditable="false"])';

export function isTextField(target: EventTarget | null): boolean {
  if (!target || typeof (target as Element).matches !== 'function') return false;
  const element = target as HTMLElement;
  return element.isContentEditable === true || element.matches(TEXT_FIELDS);
}
