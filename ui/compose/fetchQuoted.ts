// A replied message's inline pictures, fetched from its server copy for a reply's quote.
import { imapServerArgs, mailImapInline } from '../accounts/mailCommands';
import type { Account, InlinePart, Message } from '../model/types';

interface InlineData {
  name: string;
  mime: string;
  size: number;
  dataBase64: string;
  cid: string | null;
}

const bareCid = (cid: string) => cid.trim().replace(/^<|>$/g, '');
const base64 = /^[A-Za-z0-9+/]*={0,2}$/;

export async function fetchQuotedInline(accounts: readonly Account[], message: Message, cids: readonly string[]): Promise<InlinePart[]> {
  const account = accounts.find((a) => a.id === message.accountId);
  const copy = message.remote ?? message.remotes?.[0];
  const args = account ? imapServerArgs(account) : null;
  if (!args || !copy) return [];
  const parts = (await mailImapInline<InlineData>(args, copy.folder, copy.uid)) ?? [];
  const wanted = new Set(cids);
  return parts
    .filter((p) => p.cid && wanted.has(bareCid(p.cid)) && /^image\/[\w.+-]+$/i.test(p.mime) && base64.test(p.dataBase64))
    .map((p) => ({ id: bareCid(p.cid!), name: p.name || bareCid(p.cid!), mime: p.mime, size: p.size, data: `data:${p.mime};base64,${p.dataBase64}` }));
}
