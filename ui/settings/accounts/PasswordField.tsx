import { isGmailPreset, type AccountForm, type FormError } from '../../accounts/providers';
import { useTexts } from '../port';
import { Field } from './Field';
import { errorsOf, formErrorText } from './serverFields';

/** The password, named an app password for Gmail. */
export function PasswordField(props: { form: AccountForm; errors: readonly FormError[]; hintKey: string; onChange(password: string): void }) {
  const { t } = useTexts();
  const { form } = props;
  return (
    <Field
      name="password"
      type="password"
      label={t(isGmailPreset(form.preset) ? 'account.appPassword.field' : 'account.password')}
      hint={t(props.hintKey)}
      value={form.password}
      onChange={props.onChange}
      problems={errorsOf(props.errors, 'password').map((e) => formErrorText(e, form, t))}
    />
  );
}
