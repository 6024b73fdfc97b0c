// The PGP badge beside the letter's sender.
import type { PgpStatus } from '../model/types';
import { useTexts } from '../views/port';
import { badgeState, signerText } from './signatureBadge';

export function SignatureBadge({ status }: { status: PgpStatus | null }) {
  const { t } = useTexts();
  const state = badgeState(status);
  if (!state || !status) return null;
  const who = state === 'encrypted' ? '' : signerText(status);
  return (
    <span className="letter__badge" data-pgp={state} title={t(`pgp.${state}Hint`)}>
      {t(`pgp.${state}`)}
      {who ? ` · ${who}` : ''}
    </span>
  );
}
