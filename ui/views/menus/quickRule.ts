/** A one-condition mute rule for a thread or a sender; the same target gives the same id. */
export function muteRule(target: 'thread' | 'sender', value: string, name: string) {
  const slug = (target === 'thread' ? value : value.toLowerCase()).toLowerCase().replace(/[^a-z0-9]+/g, '-').slice(0, 60);
  return {
    id: `rule-mute-${target}-${slug}`,
    name,
    enabled: true,
    conditions: [target === 'thread' ? { field: 'thread', op: 'is', value } : { field: 'from', op: 'contains', value }],
    actions: [{ kind: 'mute' }],
  };
}
