// Mail synced from a server carries no attachment bytes: the calendar file is fetched
// (attachment cache, then the server) so a real invitation can be read.
import type { ByteSource } from '../../attachments/bytes';
import type { Account, Message } from '../../model/types';
import { icsAttachmentOf, icsOfBase64, icsOfMessage } from './fromMessage';

export async function fetchIcsOfMessage(
  message: Message,
  account: Account | null | undefined,
  bytes: Pick<ByteSource, 'fetchAttachmentBytes'>,
): Promise<string | null> {
  const own = icsOfMessage(message);
  if (own) return own;
  const attachment = icsAttachmentOf(message);
  if (!attachment) return null;
  try {
    const base64 = await bytes.fetchAttachmentBytes(attachment, message, account);
    return base64 ? icsOfBase64(base64) : null;
  } catch {
    return null;
  }
}
