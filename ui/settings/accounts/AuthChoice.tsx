import { Segmented } from '../../components/controls';
import type { AccountForm } from '../../accounts/providers';
import { useTexts } from '../port';

/** OAuth or a password, for presets whose provider offers both. */
export function AuthChoice(props: { auth: AccountForm['auth']; onChange(auth: AccountForm['auth']): void }) {
  const { t } = useTexts();
  return (
    <Segmented
      size="sm"
      label={t('account.auth')}
      value={props.auth}
      onChange={props.onChange}
      choices={[
        { value: 'oauth', label: t('account.auth.oauth') },
        { value: 'password', label: t('account.auth.password') },
      ]}
    />
  );
}
