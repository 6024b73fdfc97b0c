import { isGmailPreset, oauthProvider, oauthProviderOfPreset } from '../../accounts/providers';
import { useTexts } from '../port';
import { AppPasswordSteps } from './AppPasswordSteps';
import { OAuthConnectPanel } from './OAuthConnectPanel';
import { PasswordField } from './PasswordField';
import type { AccountFormState } from './useAccountForm';

/** Third step: the provider's permission, or the password once more. */
export function WizardFinishStep({ state }: { state: AccountFormState }) {
  const { t } = useTexts();
  const { form } = state;
  const provider = oauthProviderOfPreset(form.preset);
  return (
    <div className="acct-step" data-wizard-step="3">
      {provider && form.auth === 'oauth' ? (
        <>
          <p className="acct-note">{t('account.wizard.grantHint', { provider: oauthProvider(provider).label })}</p>
          <OAuthConnectPanel form={form} provider={provider} problems={state.errors} change={state.patch} />
        </>
      ) : (
        <>
          <p className="acct-note">{t('account.wizard.finishHint')}</p>
          {form.auth === 'password' && (
            <>
              <PasswordField form={form} errors={state.errors} hintKey="account.passwordHint" onChange={(password) => state.patch({ password })} />
              {isGmailPreset(form.preset) && <AppPasswordSteps />}
            </>
          )}
        </>
      )}
    </div>
  );
}
