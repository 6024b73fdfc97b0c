import { isGmailPreset, oauthProvider, oauthProviderOfPreset, providerPresets } from '../../accounts/providers';
import { useTexts } from '../port';
import { AppPasswordSteps } from './AppPasswordSteps';
import { AuthChoice } from './AuthChoice';
import { Field } from './Field';
import { PasswordField } from './PasswordField';
import { PresetChips } from './PresetChips';
import { errorsOf, formErrorText } from './serverFields';
import type { AccountFormState } from './useAccountForm';

/** First step: the address, the name, the provider and how it signs in. */
export function WizardDataStep({ state }: { state: AccountFormState }) {
  const { t, language } = useTexts();
  const { form, errors } = state;
  const provider = oauthProviderOfPreset(form.preset);
  const preset = providerPresets.find((p) => p.id === form.preset)!;
  const problems = (field: string) => errorsOf(errors, field).map((e) => formErrorText(e, form, t));
  return (
    <div className="acct-step" data-wizard-step="1">
      <p className="acct-note">{t('account.wizard.dataHint')}</p>
      <Field
        name="email"
        type="email"
        label={t('account.email')}
        placeholder={language === 'es' ? 'nombre@ejemplo.com' : 'name@example.com'}
        value={form.email}
        onChange={state.typeEmail}
        problems={problems('email')}
      />
      <Field
        name="name"
        label={t('account.name')}
        placeholder={t('account.namePlaceholder')}
        value={form.name}
        onChange={(name) => state.patch({ name })}
        problems={problems('name')}
      />
      <div className="acct-field">
        <span className="acct-field__label">{t('account.provider')}</span>
        <PresetChips preset={form.preset} onPick={state.pickPreset} label={t('account.provider')} />
      </div>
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
