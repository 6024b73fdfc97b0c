// The fields the account form and the wizard's first step share: the provider chips, and the
// address with the account's name, each showing the problems found in it.
import { useTexts } from '../port';
import { Field } from './Field';
import { PresetChips } from './PresetChips';
import { errorsOf, formErrorText } from './serverFields';
import type { AccountFormState } from './useAccountForm';

export function ProviderField({ state }: { state: AccountFormState }) {
  const { t } = useTexts();
  return (
    <div className="acct-field">
      <span className="acct-field__label">{t('account.provider')}</span>
      <PresetChips preset={state.form.preset} onPick={state.pickPreset} label={t('account.provider')} />
    </div>
  );
}

export function AddressFields({ state, emailPlaceholder }: { state: AccountFormState; emailPlaceholder?: string }) {
  const { t } = useTexts();
  const { form, errors } = state;
  const problems = (field: string) => errorsOf(errors, field).map((e) => formErrorText(e, form, t));
  return (
    <>
      <Field
        name="email"
        type="email"
        label={t('account.email')}
        placeholder={emailPlaceholder}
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
    </>
  );
}
