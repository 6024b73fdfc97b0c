import { isGmailPreset, oauthProvider, oauthProviderOfPreset, providerPresets } from '../../accounts/providers';
import { useTexts } from '../port';
import { AddressFields, ProviderField } from './AccountIdentityFields';
import { AppPasswordSteps } from './AppPasswordSteps';
import { AuthChoice } from './AuthChoice';
import { Field } from './Field';
import { PasswordField } from './PasswordField';
import { errorsOf, formErrorText } from './serverFields';
import type { AccountFormState } from './useAccountForm';

/** First step: the address, the name, the provider and how it signs in. */
export function WizardDataStep({ state }: { state: AccountFormState }) {
  const { t, language } = useTexts();
  const { form, errors } = state;
  const provider = oauthProviderOfPreset(form.preset);
  const preset = providerPresets.find((p) => p.id === form.preset)!;
  return (
    <div className="acct-step" data-wizard-step="1">
      <p className="acct-note">{t('account.wizard.dataHint')}</p>
      <AddressFields state={state} emailPlaceholder={language === 'es' ? 'nombre@ejemplo.com' : 'name@example.com'} />
      <Field
        name="fromName"
        label={t('account.fromName')}
        hint={t('account.fromNameHint')}
        value={form.fromName}
        onChange={(fromName) => state.patch({ fromName })}
        problems={errorsOf(errors, 'fromName').map((e) => formErrorText(e, form, t))}
      />
      <ProviderField state={state} />
      {provider && (
        <div className="acct-field">
          <AuthChoice auth={form.auth} onChange={(auth) => state.patch({ auth })} />
          {form.auth === 'oauth' && <p className="acct-note">{t('account.wizard.oauthPassword', { provider: oauthProvider(provider).label })}</p>}
        </div>
      )}
      {form.auth === 'password' && (
        <>
          <PasswordField form={form} errors={errors} hintKey="account.passwordHint" onChange={(password) => state.patch({ password })} />
          <p className="acct-note">
            <strong>{t('account.wizard.remember')}</strong> · {t('account.wizard.rememberHint')}
          </p>
          {isGmailPreset(form.preset) && <AppPasswordSteps />}
          <p className="acct-note" data-preset-note>
            {t(preset.noteKey)}
          </p>
        </>
      )}
    </div>
  );
}
