// The signature shown for a letter: the stored one, replaced by a fresh check each time the
// letter is shown. The answer is never written back to the message.
import { useEffect, useState } from 'react';
import { pgpVerify } from '../data/pgpKeys';
import type { Message, PgpStatus } from '../model/types';

export type Verify = (armored: string, detached: string | null) => Promise<PgpStatus | null>;

/** The back end's check, read into the message's record shape. */
export const shellVerify: Verify = async (armored, detached) => {
  const answer = await pgpVerify(armored, detached);
  if (!answer || typeof answer.state !== 'string') return null;
  return {
    state: answer.state,
    signer: answer.signer ?? null,
    keyId: answer.keyId ?? null,
    fingerprint: answer.fingerprint ?? null,
    method: answer.method ?? null,
    detail: answer.detail ?? null,
  };
};

export function usePgpCheck(message: Pick<Message, 'id' | 'pgp' | 'signature'>, verify: Verify = shellVerify): PgpStatus | null {
  const [fresh, setFresh] = useState<{ id: string; status: PgpStatus } | null>(null);
  const armored = message.pgp?.armored;
  const detached = message.pgp?.detached ?? null;
  const encrypted = message.signature?.state === 'encrypted';
  useEffect(() => {
    if (!armored || encrypted) return;
    let live = true;
    verify(armored, detached).then(
      (status) => {
        if (live && status && typeof status.state === 'string') setFresh({ id: message.id, status });
      },
      () => undefined,
    );
    return () => {
      live = false;
    };
  }, [message.id, armored, detached, encrypted, verify]);
  return fresh && fresh.id === message.id ? fresh.status : (message.signature ?? null);
}
