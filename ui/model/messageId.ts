// Message-IDs of mail written here: one policy for sending, the Sent and Drafts copies and export.
const pseudoDomain = 'pelmora.invalid';
// atext without ".", which would need care at the ends and in pairs.
const atext = /[A-Za-z0-9!#$%&'*+\-/?^_`{|}~]/;

/** A local id in atext only; "=" and every other character become "=" and their hex code, so no two ids meet. */
export function atextOf(id: string): string {
  let out = '';
  for (const char of id) {
    if (char !== '=' && atext.test(char)) out += char;
    else out += [...new TextEncoder().encode(char)].map((b) => `=${b.toString(16).toUpperCase().padStart(2, '0')}`).join('');
  }
  return out || '=00';
}

/** The Message-ID a message without one of its own travels with (no angle brackets). */
export function localMessageId(id: string): string {
  return `${atextOf(id)}@${pseudoDomain}`;
}

/** 16 random bytes in hex: a stranger cannot guess the Message-ID of a letter about to leave. */
export function randomToken(): string {
  const bytes = new Uint8Array(16);
  crypto.getRandomValues(bytes);
  return [...bytes].map((b) => b.toString(16).padStart(2, '0')).join('');
}

export function sentMessageId(id: string, token: string = randomToken()): string {
  return `${atextOf(id)}.${atextOf(token)}@${pseudoDomain}`;
}
