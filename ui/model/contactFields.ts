// A contact's plain text fields, as the editor, the saved record and our own contacts file know them.
export const CONTACT_TEXT_FIELDS = [
  'firstName',
  'middleName',
  'lastName',
  'title',
  'suffix',
  'nickname',
  'phonetic',
  'birthday',
  'anniversary',
  'website',
  'company',
  'jobTitle',
  'department',
  'office',
  'assistant',
  'notes',
] as const;
