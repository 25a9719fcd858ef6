# The public headers of each platform layer: all that another layer, the
# program, a tool or another layer's test may include of it (see
# cmake/layer_headers.cmake).
set(devcollect_text_public ansi_text.h cp949_check.h unicode.h)
set(devcollect_paths_public case_fold.h shown_text.h windows_path.h)
set(devcollect_profile_public ini_file.h private_profile.h)
set(devcollect_shell_public copy_errors.h copy_progress.h first_error.h shell_api.h shell_windows.h worker_thread.h)
set(devcollect_shell_qt_public fixed_dialog.h shell_windows_qt.h)
set(devcollect_forms_public
    application.h controls.h dialogs.h form.h form_description.h form_errors.h form_layout.h form_resource.h)
