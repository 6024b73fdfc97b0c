export type PaletteEntry<M, C, L> =
  { kind: 'command'; value: { id: string; label: string } } | { kind: 'message'; value: M } | { kind: 'contact'; value: C } | { kind: 'label'; value: L };

export const PALETTE_MESSAGES = 8;

/** Commands whose label holds the text as typed (lower-cased, blanks kept); all for a blank text. */
export function matchCommands<T extends { label: string }>(commands: readonly T[], text: string): T[] {
  if (text.trim() === '') return [...commands];
  const needle = text.toLowerCase();
  return commands.filter((c) => c.label.toLowerCase().includes(needle));
}

/** The list keys move through: commands, up to eight messages, contacts, labels. */
export function paletteEntries<M, C, L>(
  commands: readonly { id: string; label: string }[],
  result: { messages: readonly M[]; contacts: readonly C[]; labels: readonly L[] },
): PaletteEntry<M, C, L>[] {
  return [
    ...commands.map((value) => ({ kind: 'command' as const, value })),
    ...result.messages.slice(0, PALETTE_MESSAGES).map((value) => ({ kind: 'message' as const, value })),
    ...result.contacts.map((value) => ({ kind: 'contact' as const, value })),
    ...result.labels.map((value) => ({ kind: 'label' as const, value })),
  ];
}

export function moveHighlight(index: number, delta: number, length: number): number {
  if (length === 0) return 0;
  return Math.min(length - 1, Math.max(0, index + delta));
}
