// Colours that come from outside (a rules file, a restored backup) are only taken in
// forms that cannot carry other CSS: "#" with hex digits, or one CSS variable.
export const FALLBACK_COLOUR = 'var(--airmail)';

export function safeColour(value: unknown): string {
  if (typeof value !== 'string') return FALLBACK_COLOUR;
  const text = value.trim();
  if (/^#(?:[0-9a-fA-F]{3,4}|[0-9a-fA-F]{6}|[0-9a-fA-F]{8})$/.test(text)) return text;
  if (/^var\(--[a-zA-Z0-9_-]+\)$/.test(text)) return text;
  return FALLBACK_COLOUR;
}
