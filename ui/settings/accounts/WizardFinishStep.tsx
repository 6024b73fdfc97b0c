import { isGmailPreset, oauthProvider, oauthProviderOfPreset } from '../../accounts/providers';
import { useTexts } from '../port';
import { AppPasswordSteps } from './AppPasswordSteps';
import { OAuthConnectPanel } from './OAuthConnectPanel';
import { OutcomeList } from './OutcomeList';
import { PasswordField } from './PasswordField';
import type { AccountFormState } from './useAccountForm';

/** Third step: the provider's permission, or the password once more, with what the tests found. */
export function WizardFinishStep({ state }: { state: AccountFormState }) {
  const { t } = useTexts();
  const { form } = state;
  const provider = oauthProviderOfPreset(form.preset);
  const failed = state.outcomes.some((o) => !o.ok);
  const tested = state.outcomes.length > 0;
  return (
    <div className="acct-step" data-wizard-step="3">
      {provider && form.auth === 'oauth' ? (
        <>
          <p className="acct-note">{t('account.wizard.grantHint', { provider: oauthProvider(provider).label })}</p>
          <OAuthConnectPanel form={form} provider={provider} problems={state.errors} change={state.patch} />
        </>
      ) : (
        <>
          {failed ? (
            <p className="acct-note acct-note--bad" role="alert" data-wizard-failed>
              {t('account.wizard.failedHint')}
            </p>
          ) : (
            <p className="acct-note" data-wizard-ready={tested || undefined}>
              {t(tested ? 'account.wizard.finishHint' : 'account.wizard.untestedHint')}
            </p>
          )}
          <OutcomeList outcomes={state.outcomes} />
          {form.auth === 'password' && (
            <>
              <PasswordField
                form={form}
                errors={state.errors}
                hintKey="account.passwordHint"
                onChange={(password) => {
                  // Another password is tested again.
                  state.patch({ password });
                  state.setOutcomes([]);
                }}
              />
              {isGmailPreset(form.preset) && <AppPasswordSteps />}
            </>
          )}
        </>
      )}
    </div>
  );
}
