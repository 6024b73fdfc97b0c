// What a test's raw answer means for the user: system and TLS library texts, and the
// server's greeting, become a clear sentence; the raw words stay behind it (a tooltip).

const clearDetails: [RegExp, string][] = [
  [/name or service not known|nodename nor servname|no address associated|name resolution|could not resolve|getaddrinfo/i, 'account.detail.unknownHost'],
  [/connection refused/i, 'account.detail.refused'],
  [/network is unreachable|no route to host/i, 'account.detail.noNetwork'],
  [/wrong version number|unknown protocol|packet length too long|record layer failure|http request/i, 'account.detail.otherSecurity'],
  [/certificate|verify failed|self.signed/i, 'account.detail.certificate'],
  [/falta la clave/i, 'account.detail.noPassword'],
];

/**
 * The dictionary key of the clear text for a test's detail; null when the detail is to be
 * shown as it is. A test that went well says nothing more (the server's greeting is not
 * for the user).
 */
export function clearDetailKey(outcome: { ok: boolean; detail?: string }): string | null {
  if (outcome.ok || !outcome.detail) return null;
  for (const [pattern, key] of clearDetails) if (pattern.test(outcome.detail)) return key;
  return null;
}

/** The detail line to show: the clear text, else the raw detail of a failure; nothing for a success. */
export function detailLine(outcome: { ok: boolean; detail?: string }, t: (key: string) => string): string {
  if (outcome.ok || !outcome.detail) return '';
  const key = clearDetailKey(outcome);
  return key ? t(key) : outcome.detail;
}

/** A back end's detail in the interface language where a clear text exists for it, else as it came. */
export function shownDetail(detail: string, t: (key: string) => string): string {
  const key = clearDetailKey({ ok: false, detail });
  return key ? t(key) : detail;
}
