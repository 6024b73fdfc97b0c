// The letter's HTML as it is shown: cleaned with the remote-content decision, its
// cid pictures put in place once they are known. Answers of a letter no longer
// shown are dropped.
import { useEffect, useMemo, useRef, useState } from 'react';
import type { Account, Message } from '../../model/types';
import { resolveCidRefs } from './cid';
import { inlineDataByCid as windowInlineData } from './inlineParts';
import { sanitizeHtml } from './sanitizeHtml';

type InlineLookup = (message: Message, account: Account | undefined) => Promise<Map<string, string>>;

function ownInline(message: Message): Map<string, string> {
  return new Map((message.inline ?? []).map((part) => [part.id, part.data]));
}

export function useLetterHtml(message: Message, account: Account | undefined, allowRemote: boolean, lookup: InlineLookup = windowInlineData): string {
  const [inline, setInline] = useState<{ id: string; map: Map<string, string> } | null>(null);
  // Asked again only when what the pictures depend on changes, not when the caller redraws.
  const latest = useRef({ message, account, lookup });
  latest.current = { message, account, lookup };
  useEffect(() => {
    let current = true;
    const { message: shown, account: of, lookup: ask } = latest.current;
    void ask(shown, of).then((map) => {
      if (current) setInline({ id: shown.id, map });
    });
    return () => {
      current = false;
    };
  }, [message.id, message.html, message.inline, message.remote?.uid, account?.id]);

  const cleaned = useMemo(() => sanitizeHtml(message.html ?? '', { allowRemote }), [message.html, allowRemote]);
  const map = inline?.id === message.id ? inline.map : null;
  return useMemo(() => resolveCidRefs(cleaned, map ?? ownInline(message)), [cleaned, map, message]);
}
