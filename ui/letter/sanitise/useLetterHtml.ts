// The letter's HTML as it is shown: cleaned with the remote-content decision, its
// cid pictures put in place once they are known. Answers of a letter no longer
// shown are dropped.
import { useEffect, useMemo, useState } from 'react';
import type { Account, Message } from '../../model/types';
import { resolveCidRefs } from './cid';
import { inlineDataByCid as windowInlineData } from './inlineParts';
import { sanitizeHtml } from './sanitizeHtml';

type InlineLookup = (message: Message, account: Account | undefined) => Promise<Map<string, string>>;

function ownInline(message: Message): Map<string, string> {
  return new Map((message.inline ?? []).map((part) => [part.id, part.data]));
}

export function useLetterHtml(
  message: Message,
  account: Account | undefined,
  allowRemote: boolean,
  lookup: InlineLookup = windowInlineData,
): string {
  const [inline, setInline] = useState<{ id: string; map: Map<string, string> } | null>(null);
  useEffect(() => {
    let current = true;
    void lookup(message, account).then((map) => {
      if (current) setInline({ id: message.id, map });
    });
    return () => {
      current = false;
    };
  }, [message, account, lookup]);

  const cleaned = useMemo(() => sanitizeHtml(message.html ?? '', { allowRemote }), [message.html, allowRemote]);
  const map = inline?.id === message.id ? inline.map : null;
  return useMemo(() => resolveCidRefs(cleaned, map ?? ownInline(message)), [cleaned, map, message]);
}
