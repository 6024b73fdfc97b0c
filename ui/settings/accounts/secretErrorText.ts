// The words for a secret the credential store did not take.
import type { Translate } from '../../i18n';

export function secretErrorText(error: string | undefined, t: Translate): string {
  if (!error) return t('account.error.save');
  if (error === 'no-native') return t('account.error.noNative');
  if (error === 'empty') return t('account.error.password');
  if (error === 'keychain') return t('account.error.keychain');
  return `${t('account.error.keychain')} · ${error}`;
}
